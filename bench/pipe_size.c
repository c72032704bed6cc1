/* pipe_size BYTES COMMAND [ARGUMENT]...: sets the pipes on standard input and
   standard output, where they are pipes, to hold BYTES, then runs COMMAND.
   compare.sh puts it before the writer of a pipe, so that the pipe has its
   size before the first byte goes in, and a program that grows its own pipes
   and one that does not, such as cat, are timed on the same pipe. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: pipe_size BYTES COMMAND [ARGUMENT]...\n", stderr);
        return 2;
    }
    const int size = atoi(argv[1]);
    for (int fd = 0; fd <= 1; ++fd) {
        /* Not a pipe: nothing to set. A pipe the system will not size so is
           a wrong measurement, and says so. */
        if (fcntl(fd, F_GETPIPE_SZ) < 0) continue;
        if (fcntl(fd, F_SETPIPE_SZ, size) < 0 || fcntl(fd, F_GETPIPE_SZ) != size) {
            fprintf(stderr, "pipe_size: cannot make the pipe on %d hold %d bytes\n", fd, size);
            return 1;
        }
    }
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}
