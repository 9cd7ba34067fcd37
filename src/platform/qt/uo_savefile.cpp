#include "platform/qt/uo_savefile.h"

#include <QSaveFile>

namespace flumo {
namespace {

class uo_qsavefile : public uo_savefile {
  public:
    // ab_inplace: a file the user may write in a folder where they may not
    // create one is written in place, which is not atomic but still reports
    // every failure.
    uo_qsavefile(const QString& as_path, bool ab_inplace) : io_file(as_path) {
        io_file.setDirectWriteFallback(ab_inplace);
    }
    bool open() override { return io_file.open(QIODevice::WriteOnly); }
    qint64 write(const char* aa_data, qint64 ai_size) override {
        return io_file.write(aa_data, ai_size);
    }
    bool flush() override { return io_file.flush() && io_file.error() == QFileDevice::NoError; }
    bool commit() override { return io_file.commit(); }
    void cancelWriting() override { io_file.cancelWriting(); }
    QString errorString() const override { return io_file.errorString(); }

  private:
    QSaveFile io_file;
};

uo_savefilemaker& uf_maker() {
    static uo_savefilemaker lo_maker;
    return lo_maker;
}

} // namespace

std::unique_ptr<uo_savefile> uf_makesavefile(const QString& as_path) {
    if (uf_maker()) {
        return uf_maker()(as_path);
    }
    return std::make_unique<uo_qsavefile>(as_path, true);
}

void setsavefilemaker(uo_savefilemaker ao_maker) {
    uf_maker() = std::move(ao_maker);
}

bool uf_writesavefile(uo_savefile& ao_file, const char* aa_data, qint64 ai_size,
                      QString& as_error) {
    const auto lf_why = [&ao_file] {
        const QString ls_why = ao_file.errorString();
        return ls_why.isEmpty() || ls_why == QLatin1String("Unknown error")
                   ? QStringLiteral("not everything could be written")
                   : ls_why;
    };
    if (!ao_file.open()) {
        as_error = lf_why();
        return false;
    }
    if (ao_file.write(aa_data, ai_size) != ai_size || !ao_file.flush()) {
        as_error = lf_why();
        ao_file.cancelWriting();
        return false;
    }
    if (!ao_file.commit()) {
        as_error = lf_why();
        return false;
    }
    return true;
}

bool uf_savebytes(const QString& as_path, const QByteArray& as_bytes, QString& as_error) {
    uo_qsavefile lo_file(as_path, false);
    return uf_writesavefile(lo_file, as_bytes.constData(), as_bytes.size(), as_error);
}

} // namespace flumo
