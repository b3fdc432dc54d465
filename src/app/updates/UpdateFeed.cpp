#include "app/updates/UpdateFeed.h"

using namespace Qt::StringLiterals;

namespace corvane {

AppInfo thisBuild() {
    return AppInfo(QStringLiteral(CORVANE_VERSION), QStringLiteral(CORVANE_BUILD_NUMBER));
}

QString updateFeedBase() {
    return QStringLiteral(CORVANE_UPDATE_FEED_BASE);
}

QString updateFeedName() {
    return QStringLiteral(CORVANE_UPDATE_FEED_NAME);
}

QString updatePublicKey() {
    return QStringLiteral(CORVANE_UPDATE_PUBLIC_KEY);
}

QString updateFeedURL(const AppInfo& info, const QString& base, const QString& name) {
    return base + QString::number(info.majorVersion()) + u'/' + name;
}

} // namespace corvane
