#include "PlatformDependent/iPhonePlayer/BundleTextFile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Utilities/Format.h"

namespace
{
BundleTextFileRead Failed(int fd, core::string& error, const core::string& why)
{
    if (fd >= 0)
        close(fd);
    error = why;
    return BundleTextFileRead::kFailed;
}
} // namespace

BundleTextFileRead ReadBundleTextFile(const char* path, size_t maxSize, core::string& text, core::string& error)
{
    text.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return BundleTextFileRead::kMissing;
        return Failed(-1, error, Format("cannot open the file: %s", strerror(errno)));
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return Failed(fd, error, core::string("the path is not a readable file"));
    const size_t size = static_cast<size_t>(status.st_size);
    if (size > maxSize)
        return Failed(fd, error, Format("the file holds %zu bytes, more than the %zu allowed", size, maxSize));
    text.resize(size);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, &text[done], size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            const core::string why = got < 0 ? Format("cannot read the file: %s", strerror(errno)) : core::string("the file ended early");
            text.clear();
            return Failed(fd, error, why);
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return BundleTextFileRead::kRead;
}
