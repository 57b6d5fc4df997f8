// The program. It reads no arguments.
#include "app/shell/program.h"

int main() { return veriroz_razad::app::run_program(); }
