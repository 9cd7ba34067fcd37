#pragma once
// What the program keeps between runs, apart from any World: the pacing
// chosen in World > Speed, the folder the file choosers were last left in,
// and the recent list of File > Open Recent. Stored with QSettings in
// ~/.config/Flumo/flumo.conf (under $XDG_CONFIG_HOME when that is set).
//
// Every read takes the stored value afresh and every write stores at once,
// so two windows or two runs never keep stale copies.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace flumo {

class uo_settings {
  public:
    // The organisation and application names; main gives them to the
    // application too.
    static constexpr const char* gs_organisation = "Flumo";
    static constexpr const char* gs_application = "flumo";
    // How many Worlds the recent list holds.
    static constexpr int gi_recentmax = 8;

    uo_settings();

    // The file the settings live in.
    QString uf_filename() const;

    // Steps per second (0 for full speed); ai_default when none is stored
    // or what is stored is not a number.
    std::int32_t uf_speed(std::int32_t ai_default) const;
    void setspeed(std::int32_t ai_stepspersecond);

    // The folder of the last file chosen; empty when none is stored.
    QString uf_lastfolder() const;
    // Keeps the folder that holds as_path (a file or a folder name).
    void setlastfolder(const QString& as_path);

    // The recent list, newest first, absolute paths, at most gi_recentmax.
    // Paths are path text (uo_bytepath); one whose bytes are no UTF-8 is
    // stored as a file URL (uf_storedpath) and comes back as it went in.
    QStringList uf_recent() const;
    // Puts as_path (made absolute) at the front, taking out an earlier entry
    // for the same file and whatever falls beyond gi_recentmax; the new list.
    QStringList uf_addrecent(const QString& as_path);
    // Takes as_path off the list; the new list.
    QStringList uf_removerecent(const QString& as_path);

  private:
    void setrecent(const QStringList& ao_list);

    mutable QSettings io_store;
};

} // namespace flumo
