// Rejected: the codec lies below the files, and does not use them.
#include "files/configfile.h"
