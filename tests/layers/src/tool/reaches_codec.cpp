// Accepted: k55tool uses the codec.
#include "codec/decode.h"
