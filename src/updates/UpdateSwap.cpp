// tavrin-update-swap: the install script's one-step folder exchange. It lives in every install folder
// beside the program, so the script of an update uses the helper of the install it replaces.
//
//   tavrin-update-swap swap <staged> <app> <backup>
//       exchanges <staged> and <app> atomically, then renames the old folder (now at <staged>) to <backup>
//   tavrin-update-swap restore <app> <backup> <staged>
//       exchanges <app> and <backup> atomically, then renames the new folder (now at <backup>) to <staged>
//
// Exit status: 0 done; 3 the file system cannot exchange (nothing changed; the script moves instead);
// 1 any other failure (for "swap", nothing is left changed).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>

namespace {

int exchange(const char *a, const char *b)
{
    if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0)
        return 0;
    const int error = errno;
    std::fprintf(stderr, "tavrin-update-swap: cannot exchange %s and %s: %s\n", a, b, std::strerror(error));
    return (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) ? 3 : 1;
}

bool renameNew(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    std::fprintf(stderr, "tavrin-update-swap: cannot rename %s to %s: %s\n", from, to, std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s swap <staged> <app> <backup> | restore <app> <backup> <staged>\n", argv[0]);
        return 1;
    }
    const std::string mode = argv[1];
    if (mode == "swap") {
        if (const int status = exchange(argv[2], argv[3]))
            return status;
        if (renameNew(argv[2], argv[4]))
            return 0;
        // Undo, so a failed swap leaves the install as it was.
        return exchange(argv[2], argv[3]) == 0 ? 1 : 2;
    }
    if (mode == "restore") {
        if (const int status = exchange(argv[2], argv[3]))
            return status;
        // The old folder is back in place; a new folder left under the backup name is only untidy.
        renameNew(argv[3], argv[4]);
        return 0;
    }
    std::fprintf(stderr, "tavrin-update-swap: unknown mode %s\n", argv[1]);
    return 1;
}
