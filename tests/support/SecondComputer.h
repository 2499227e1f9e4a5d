#pragma once

#include "ConnectionStore.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"
#include "SharingServer.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FakeSharingHost.h"
#include "support/Sandbox.h"

#include <QString>

#include <memory>

// Ann's computer in the test's process: her profile ("Ann Lee"), sharing
// file and server, answering from `annHost`; the server starts again
// whenever her access changes, and listens already, having a ticket to
// answer for. My computer: my profile, a started registry and a started
// sharing center over it, not yet connected to Ann.
class SecondComputerFixture : public Sandbox
{
protected:
    struct Options {
        QString myName = QStringLiteral("Me");
        // Off: Ann lets anyone with her invite in without approving them.
        bool annAsksOnFirstConnection = true;
    };

    SecondComputerFixture() = default;
    explicit SecondComputerFixture(Options options) : options(std::move(options)) {}

    void SetUp() override;
    void TearDown() override;

    // Ends my center before Ann's server, with nothing left pointing at it.
    void stopComputers();

    const Options options{};

    FakeSharingHost annHost;
    FakeServiceDiscovery annDiscovery;
    std::unique_ptr<ProfileStore> annProfile;
    std::unique_ptr<ConnectionStore> annStore;
    std::unique_ptr<SharingServer> annServer;

    std::unique_ptr<ProfileStore> mine;
    std::unique_ptr<RegistryStore> registry;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
};
