// A Kestrine.dll that lacks all but one of its functions: the server must
// refuse to make objects over it.
#include "kestrine.h"

extern "C" VelmoraHandle VELMORA_CALL Velmora_Create(void) { return nullptr; }
