// Linked into every executable of a sanitized build. LeakSanitizer reads
// these suppressions before the program starts.
//
// glibc keeps the search list that setlocale and newlocale build from
// LOCPATH for the life of the process (an argz vector made by
// __argz_add_sep and never freed), so any run with LOCPATH set would end
// with a leak report and status 1. Only that allocation is suppressed.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
// A suppressed leak is no finding: nothing about it on standard error.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
