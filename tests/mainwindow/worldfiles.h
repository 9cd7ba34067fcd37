#pragma once
// Files on disk and the World's bytes, for the tests that save, open, export
// and recover. A file that cannot be read and a World that cannot be written
// give a marker that no real content equals, so a comparison with it fails.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include "mainwindow/w_main.h"

namespace flumo::testfiles {

inline QByteArray uf_read(const QString& as_path) {
    QFile lo_file(as_path);
    return lo_file.open(QIODevice::ReadOnly) ? lo_file.readAll() : QByteArray("<missing>");
}

// Fails the running test when the file cannot be written whole.
inline void write(const QString& as_path, const QByteArray& as_bytes) {
    QFile lo_file(as_path);
    QVERIFY(lo_file.open(QIODevice::WriteOnly));
    QCOMPARE(lo_file.write(as_bytes), qint64(as_bytes.size()));
}

// The bytes a save of the World would write now.
inline QByteArray uf_bytes(const w_main& ao_w) {
    QBuffer lo_buffer;
    lo_buffer.open(QIODevice::WriteOnly);
    QString ls_error;
    return ao_w.uf_writeworldto(lo_buffer, ls_error) ? lo_buffer.data()
                                                     : QByteArray("<unwritable>");
}

} // namespace flumo::testfiles
