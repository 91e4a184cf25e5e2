#include "vdk.h"
