#include "screen/text_screen.h"
