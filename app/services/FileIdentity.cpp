/*
 * Reads the stat record of a path, following links, into device, inode, size and nanosecond
 * modification time. An empty name or a failed stat gives the default identity, whose size of -1
 * marks it unknown.
 */
#include "app/services/FileIdentity.h"

#include <sys/stat.h>

#include "app/services/NativePath.h"

namespace corvane {

TFileIdentity FileIdentityOf(const QString& fileName) {
    struct stat info {};
    if (fileName.isEmpty() || ::stat(NativePath(fileName).c_str(), &info) != 0) return {};
    TFileIdentity identity;
    identity.Device = static_cast<quint64>(info.st_dev);
    identity.Inode = static_cast<quint64>(info.st_ino);
    identity.Size = static_cast<qint64>(info.st_size);
    identity.ModifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

}  // namespace corvane
