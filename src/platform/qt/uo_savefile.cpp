#include "platform/qt/uo_savefile.h"

#include "platform/qt/uo_bytepath.h"
#include "worldfile/uo_replacefile.h"

#include <unistd.h>

#include <string>

namespace flumo {
namespace {

// The real save file: the bytes are gathered in memory and reach the disk
// at commit, through a new file beside the target that is renamed over it
// (uf_replacefile), by the name's own bytes, so a name that is no UTF-8 is
// written as itself. A World's text is small next to the memory it was
// built from.
class uo_bytesavefile : public uo_savefile {
  public:
    // ab_inplace: a file the user may write in a folder where they may not
    // create one is written in place, which is not atomic but still reports
    // every failure.
    uo_bytesavefile(const QString& as_path, bool ab_inplace)
        : is_name(as_path), is_path(uf_pathbytes(as_path)), ib_inplace(ab_inplace) {}
    bool open() override {
        if (is_path.empty()) {
            is_error = QStringLiteral("No file name specified");
            return false;
        }
        // A file made read-only is not replaced, though its folder would
        // let a rename do it.
        if (::access(is_path.c_str(), F_OK) == 0 && ::access(is_path.c_str(), W_OK) != 0) {
            is_error = QStringLiteral("Existing file %1 is not writable").arg(uf_shownpath(is_name));
            return false;
        }
        ib_open = true;
        return true;
    }
    qint64 write(const char* aa_data, qint64 ai_size) override {
        if (!ib_open || ai_size < 0) {
            return -1;
        }
        is_bytes.append(aa_data, static_cast<std::size_t>(ai_size));
        return ai_size;
    }
    bool flush() override { return ib_open; }
    bool commit() override {
        if (!ib_open) {
            return false;
        }
        ib_open = false;
        std::string ls_error;
        if (!uf_replacefile(is_path, is_bytes, ls_error, ib_inplace)) {
            is_error = QString::fromLocal8Bit(ls_error.data(), static_cast<qsizetype>(ls_error.size()));
            return false;
        }
        return true;
    }
    void cancelWriting() override {
        ib_open = false;
        is_bytes.clear();
    }
    QString errorString() const override { return is_error; }

  private:
    QString is_name;
    std::string is_path;
    bool ib_inplace;
    bool ib_open = false;
    std::string is_bytes;
    QString is_error;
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
    return std::make_unique<uo_bytesavefile>(as_path, true);
}

void setsavefilemaker(uo_savefilemaker ao_maker) {
    uf_maker() = std::move(ao_maker);
}

bool uf_writesavefile(uo_savefile& ao_file, const uo_savepieces& ao_make, QString& as_error) {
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
    bool lb_stored = true;
    std::string ls_why;
    const bool lb_made = ao_make(
        [&](std::string_view as_piece) {
            const auto li_size = static_cast<qint64>(as_piece.size());
            lb_stored = ao_file.write(as_piece.data(), li_size) == li_size;
            return lb_stored;
        },
        ls_why);
    if (!lb_made || !lb_stored || !ao_file.flush()) {
        as_error = lb_stored && !ls_why.empty() ? QString::fromStdString(ls_why) : lf_why();
        ao_file.cancelWriting();
        return false;
    }
    if (!ao_file.commit()) {
        as_error = lf_why();
        return false;
    }
    return true;
}

bool uf_writesavefile(uo_savefile& ao_file, const char* aa_data, qint64 ai_size,
                      QString& as_error) {
    // The bytes as one piece.
    return uf_writesavefile(
        ao_file,
        [&](const std::function<bool(std::string_view)>& ao_store, std::string&) {
            return ao_store(std::string_view(aa_data, static_cast<std::size_t>(ai_size)));
        },
        as_error);
}

bool uf_savebytes(const QString& as_path, const QByteArray& as_bytes, QString& as_error) {
    uo_bytesavefile lo_file(as_path, false);
    return uf_writesavefile(lo_file, as_bytes.constData(), as_bytes.size(), as_error);
}

} // namespace flumo
