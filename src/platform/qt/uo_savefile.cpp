#include "platform/qt/uo_savefile.h"

#include <QSaveFile>

namespace flumo {
namespace {

class uo_qsavefile : public uo_savefile {
  public:
    explicit uo_qsavefile(const QString& as_path) : io_file(as_path) {
        // A file the user may write in a folder where they may not create
        // one: written in place, which is not atomic but still reports every
        // failure.
        io_file.setDirectWriteFallback(true);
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
    return std::make_unique<uo_qsavefile>(as_path);
}

void setsavefilemaker(uo_savefilemaker ao_maker) {
    uf_maker() = std::move(ao_maker);
}

} // namespace flumo
