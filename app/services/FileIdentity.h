// Which file a path named when it was read: device, inode, size and
// modification time. A file renamed away, replaced or changed by another
// program no longer matches, so old tags are never written into it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane {

struct TFileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = -1;  // -1: unknown (the file could not be examined)
    qint64 ModifiedNs = 0;

    bool Known() const { return Size >= 0; }
    bool operator==(const TFileIdentity&) const = default;
};

// Follows symbolic links, as reading and writing the file does.
TFileIdentity FileIdentityOf(const QString& fileName);

}  // namespace corvane
