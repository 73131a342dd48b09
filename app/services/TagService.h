// The tag service: the only code that converts between a file on disk and a
// TAudioTag record. It holds no tag container between calls.
#pragma once

#include <QString>

#include "app/services/AudioTag.h"

namespace corvane {

class ITagService {
public:
    virtual ~ITagService() = default;

    // True when the record was filled from the file; on failure the record is
    // the empty record and GetLastError says why.
    virtual bool LoadTag(const QString& fileName, TAudioTag& tag) = 0;
    // True when the file now carries the record. The record is not changed.
    virtual bool SaveTag(const TAudioTag& tag) = 0;
    virtual QString GetLastError() const = 0;
    // Transactional saves copy the file to "<file>.vnl_bak" first and copy it
    // back when anything fails.
    virtual void SetTransactional(bool value) = 0;
    virtual bool GetTransactional() const = 0;
};

class TTagService : public ITagService {
public:
    bool LoadTag(const QString& fileName, TAudioTag& tag) override;
    bool SaveTag(const TAudioTag& tag) override;
    QString GetLastError() const override { return FLastError; }
    void SetTransactional(bool value) override { FTransactional = value; }
    bool GetTransactional() const override { return FTransactional; }

    static QString BackupFileName(const QString& fileName) { return fileName + QStringLiteral(".vnl_bak"); }

private:
    // Writes the record into the file; returns the error message, empty on success.
    QString Write(const TAudioTag& tag);

    QString FLastError;
    bool FTransactional = true;
};

}  // namespace corvane
