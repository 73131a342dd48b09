/* Kestrine from C: reads the title of a file and sets its artist.
 *   tag_with_kestrine FILE ARTIST    (ASCII texts) */
#include <stdio.h>
#include <string.h>

#include <kestrine.h>

/* Copies each byte into one UTF-16 unit unchanged, which gives the right text only for ASCII
   input; the loop stops at size - 1 units so the terminator always fits, e.g. size 4 and "abcdef"
   give "abc". */
static void Widen(const char* text, char16_t* out, size_t size) {
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < size; ++i) out[i] = (char16_t)(unsigned char)text[i];
    out[i] = 0;
}

int main(int argc, char** argv) {
    char16_t fileName[4096], artist[256];
    if (argc != 3) return 2;
    Widen(argv[1], fileName, 4096);
    Widen(argv[2], artist, 256);

    VelmoraHandle handle = Velmora_Create();
    /* A failed load still goes on to read and print the title, but `ok` stays 0, so the set and
       save below are skipped by short-circuit and the exit code is 1. */
    int ok = Velmora_Load(handle, fileName, VELMORA_TT_AUTOMATIC, 1) == VELMORA_OK;
    const char16_t* title = Velmora_GetTag(handle, u"TITLE", VELMORA_TT_AUTOMATIC);
    printf("title: ");
    /* putchar writes bytes, so any unit at or above 128 prints as '?'; a NULL title prints an
       empty line. */
    for (; title != NULL && *title != 0; ++title) putchar(*title < 128 ? (int)*title : '?');
    printf("\n");
    /* Success of SetTag is taken to be the value 1, not VELMORA_OK. */
    ok = ok && Velmora_SetTag(handle, u"ARTIST", artist, VELMORA_TT_AUTOMATIC) == 1;
    ok = ok && Velmora_Save(handle, fileName, VELMORA_TT_AUTOMATIC) == VELMORA_OK;
    Velmora_Free(handle);
    return ok ? 0 : 1;
}
