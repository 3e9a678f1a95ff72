#include "album/albumdef.h"
