#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Reads an outside file only when it is a regular file (links followed) of at most maxBytes;
// a device, a FIFO, a folder or a larger file gives nothing without blocking.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// Writes through a temporary file in the same folder that then replaces the target.
bool writeFileAtomic(const QString& path, const QByteArray& bytes);

// Appends in one write(2) on an O_APPEND descriptor, so lines from several threads never interleave.
bool appendToFile(const QString& path, const QByteArray& bytes);

// Moves an unreadable stored file aside (<path>.corrupt-<yyyyMMdd-HHmmss>) and returns the new path.
QString moveAside(const QString& path);
