/* Loads libweblog.so the way an outside program would, asks it for one
 * user-log record and stays alive until standard input closes, so that the
 * record's thread can finish.
 * Usage: nsislog_dlopen LIBRARY OP_ID SOFTWARE_ID LANGUAGE_ID SITE_ID */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void* (*CreateFn)(void);
typedef void (*DestroyFn)(void*);
typedef int (*NsisLogFn)(int, int, int, int);

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s LIBRARY OP_ID SOFTWARE_ID LANGUAGE_ID SITE_ID\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 3;
    }
    CreateFn create = (CreateFn)dlsym(library, "CreateExportObj");
    DestroyFn destroy = (DestroyFn)dlsym(library, "DestroyExportObj");
    NsisLogFn nsisLog = (NsisLogFn)dlsym(library, "NSISLog");
    if (create == NULL || destroy == NULL || nsisLog == NULL) {
        fprintf(stderr, "missing export\n");
        return 4;
    }
    void* client = create();
    if (client == NULL) return 5;
    destroy(client);
    destroy(NULL);

    if (nsisLog(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5])) != 0) return 6;

    /* The driver closes our input once it has seen the record (or gives up). */
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
