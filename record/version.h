// The program's version, read by the run's log and by the program's
// resources (programs/kelmdbconv.rc): plain definitions, so that the
// resource compiler reads them too.
#pragma once

#define KELM_VERSION_MAJOR 1
#define KELM_VERSION_MINOR 0

#define KELM_VERSION_TEXT_(n) #n
#define KELM_VERSION_TEXT(n) KELM_VERSION_TEXT_(n)
// "1.0"
#define KELM_VERSION_STRING KELM_VERSION_TEXT(KELM_VERSION_MAJOR) "." KELM_VERSION_TEXT(KELM_VERSION_MINOR)
