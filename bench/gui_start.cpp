// The floor of every tool that draws: a process that starts an offscreen
// QGuiApplication and ends. Run by bench_desktop_tools.

#include <QGuiApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return 0;
}
