#include "sim/SimulatedMac.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace corvane::sim {

SimulatedMac::SimulatedMac(QString homePath)
    : files(homePath.isEmpty() ? QDir::homePath() : std::move(homePath)),
      platform_{windows, apps, apps, input, input, loginItem, log, clock, files, windowActivation, conventions,
                &dock, statusArea} {}

void SimulatedMac::installSafari(std::optional<std::chrono::nanoseconds> launchTime) {
    apps.install(InstalledApp{SimSafari::applicationID, safariLocation, u"Safari"_s, QString(),
                              launchTime, std::nullopt});
}

void SimulatedMac::installChrome() {
    apps.install(InstalledApp{u"com.google.Chrome"_s, chromeLocation, u"Google Chrome"_s,
                              QString(), std::chrono::milliseconds(0), std::nullopt});
}

} // namespace corvane::sim
