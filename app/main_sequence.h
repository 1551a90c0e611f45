// The program's own procedure, run once by the entry point.
#pragma once

namespace app {

void main_sequence();

}  // namespace app
