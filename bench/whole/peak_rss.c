/* Runs a command and prints its peak resident set size.
 *
 *   peak_rss COMMAND [ARG...]
 *
 * The command's standard output goes to /dev/null (so writing it costs what
 * it costs under hyperfine); its standard error is kept. On standard output
 * peak_rss prints one line, "KIB STATUS": the child's ru_maxrss from wait4
 * (KiB on Linux) and its exit status (128 + the signal if it was killed).
 * peak_rss itself exits 0 when it could run the command and 2 otherwise. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: peak_rss COMMAND [ARG...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int err = posix_spawnp(&pid, argv[1], &actions, NULL, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    errno = err;
    perror(argv[1]);
    return 2;
  }
  int wstatus = 0;
  struct rusage usage;
  if (wait4(pid, &wstatus, 0, &usage) != pid) {
    perror("wait4");
    return 2;
  }
  int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  printf("%ld %d\n", usage.ru_maxrss, status);
  return 0;
}
