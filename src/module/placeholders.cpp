// Entry points kept for declarations that name them; they do no work.
#include "zbudf.h"

extern "C" {

int32_t ZB_log(const void*, const void*) { return 0; }

void* ZB_dump(void* p) { return p; }

int32_t ZB_rand(void) { return 2; }

int32_t ZB_timer(void) { return 0; }

}  // extern "C"
