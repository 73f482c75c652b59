// Rejected: k55tool may not use the configuration editor.
#include "editor/pages.h"
