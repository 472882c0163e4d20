// peak_rss FILE PROGRAM [ARG...]: runs the program, writes the peak of its
// resident memory in KiB into FILE (as /usr/bin/time -f %M prints it) and
// exits with the program's status. A process of its own, and a small one,
// because a child counts its parent's pages until it execs: started
// straight from a figures program, the builder's peak would be that
// program's size.
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: peak_rss FILE PROGRAM [ARG...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 125;
  FILE* out = fopen(argv[1], "w");
  if (out == nullptr || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || fclose(out) != 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
