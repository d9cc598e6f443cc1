#include <QtGlobal>

// Resources compiled into a static library are registered only when asked.
void initReportLayoutsResource()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(layouts);
        return true;
    }();
    Q_UNUSED(done);
}
