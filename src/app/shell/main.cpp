// The program. It reads no arguments; started by itself as its PDF helper (report/pdf_helper.h), it
// serves the program that started it.
#include "app/report/pdf_helper.h"
#include "app/shell/program.h"
#include "platform/dirs.h"

int main(int argc, char** argv) {
    namespace pdf = veriroz_razad::pdf;
    if (pdf::started_as_helper(argc, argv)) return pdf::serve_helper(argc, argv);
    if (auto self = razad_platform::program_file()) pdf::set_helper_program(*self);
    return veriroz_razad::app::run_program();
}
