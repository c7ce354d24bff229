// placeholder, replaced by the window frame
#include "app/run_sequence.h"
int main() { return 0; }
