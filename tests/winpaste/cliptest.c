/*
 * The Windows clipboard seen from outside the Lua host, for the plug-in's
 * tests under wine:
 *   cliptest empty         empties the clipboard
 *   cliptest put HEX       puts exactly these bytes as CF_TEXT (no NUL added)
 *   cliptest dump          prints the CF_TEXT block: "size N: HEX", or "none"
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static int Hex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
}

int main(int argc, char **argv)
{
    HANDLE data;
    if (argc < 2 || !OpenClipboard(NULL)) {
        fprintf(stderr, "cliptest: cannot open the clipboard\n");
        return 1;
    }
    if (strcmp(argv[1], "empty") == 0) {
        EmptyClipboard();
    } else if (strcmp(argv[1], "put") == 0 && argc == 3) {
        const size_t n = strlen(argv[2]) / 2;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
        unsigned char *bytes = block ? (unsigned char *)GlobalLock(block) : NULL;
        size_t i;
        if (!bytes) {
            fprintf(stderr, "cliptest: no memory\n");
            return 1;
        }
        for (i = 0; i < n; ++i) {
            bytes[i] = (unsigned char)(Hex(argv[2][2 * i]) * 16 + Hex(argv[2][2 * i + 1]));
        }
        GlobalUnlock(block);
        EmptyClipboard();
        if (!SetClipboardData(CF_TEXT, block)) {
            fprintf(stderr, "cliptest: the clipboard refused the block\n");
            return 1;
        }
    } else if (strcmp(argv[1], "dump") == 0) {
        data = GetClipboardData(CF_TEXT);
        if (!data) {
            printf("none\n");
        } else {
            const unsigned char *bytes = (const unsigned char *)GlobalLock(data);
            const SIZE_T size = GlobalSize(data);
            SIZE_T i;
            printf("size %u:", (unsigned)size);
            for (i = 0; bytes && i < size; ++i) {
                printf(" %02x", bytes[i]);
            }
            printf("\n");
            if (bytes) {
                GlobalUnlock(data);
            }
        }
    }
    CloseClipboard();
    return 0;
}
