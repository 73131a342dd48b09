// The tag service: the only code that converts between a file on disk and a
// TAudioTag record. It holds no tag container between calls, keeps no state
// that a call changes, and may be called from several threads at once (the
// folder scan loads on every core; saves run beside the user interface).
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QString>

#include "app/services/AudioTag.h"

namespace corvane {

// Everything a file's tags held at one moment (every item, every picture with
// its type and description, every native frame, in every tag format the file
// had), so an undo can put it back exactly. Opaque outside the service.
struct TTagImage;
using TTagImagePtr = std::shared_ptr<const TTagImage>;

struct TSaveResult {
    bool Ok = false;
    QString Error;  // why it failed, in words
    // On success: the record as the file now holds it (the file's current
    // values with the user's changes), ready for the cache.
    TAudioTag Record;
    // When asked for: the file's tags just before this save changed them.
    TTagImagePtr Before;
};

class ITagService {
public:
    virtual ~ITagService() = default;

    // True when the record was filled from the file; on failure the record is
    // the empty record and error says why. The record carries no cover bytes.
    virtual bool LoadTag(const QString& fileName, TAudioTag& tag, QString* error = nullptr) const = 0;
    // The front cover's bytes and MIME type; false when the file has none.
    virtual bool LoadCover(const QString& fileName, QByteArray& data, QString& mime) const = 0;
    // Writes the record's pending edits (only those: TAudioTag::ChangedFields,
    // the cover when CoverChanged, everything for RemoveAll) onto the file's
    // tags as they are now. keepImage asks for TSaveResult::Before.
    virtual TSaveResult SaveTag(const TAudioTag& tag, bool keepImage = false) const = 0;
    // Puts an image taken by SaveTag back into the file, replacing its tags.
    virtual TSaveResult RestoreImage(const QString& fileName, const TTagImage& image) const = 0;
    // Transactional saves copy the file to "<file>.vnl_bak" first and put it
    // back when anything fails.
    virtual void SetTransactional(bool value) = 0;
    virtual bool GetTransactional() const = 0;
};

class TTagService : public ITagService {
public:
    bool LoadTag(const QString& fileName, TAudioTag& tag, QString* error = nullptr) const override;
    bool LoadCover(const QString& fileName, QByteArray& data, QString& mime) const override;
    TSaveResult SaveTag(const TAudioTag& tag, bool keepImage = false) const override;
    TSaveResult RestoreImage(const QString& fileName, const TTagImage& image) const override;
    void SetTransactional(bool value) override { FTransactional = value; }
    bool GetTransactional() const override { return FTransactional; }

    static QString BackupFileName(const QString& fileName) { return fileName + QStringLiteral(".vnl_bak"); }

private:
    // Runs one write of the file inside the backup guard ("what" names it in
    // messages: "save the tags"). The write returns
    // why it failed (in words), empty on success.
    TSaveResult Guarded(const QString& fileName, const QString& what,
                        const std::function<QString(TSaveResult&)>& write) const;

    std::atomic<bool> FTransactional{true};
};

}  // namespace corvane
