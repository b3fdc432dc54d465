#include "ProfileMatch.h"
