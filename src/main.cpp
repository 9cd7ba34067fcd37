#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication lo_app(argc, argv);
    QWidget lo_window;
    lo_window.setWindowTitle("Flumo!");
    lo_window.resize(674, 417);
    lo_window.show();
    return lo_app.exec();
}
