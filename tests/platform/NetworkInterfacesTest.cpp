/*
 * Feeds made-up routing tables in the format of /proc/net/route to the default route search, then
 * checks the real interface list of the machine by its loopback entry. The tables need no network,
 * while the list test needs an interface called lo that is up.
 */
#include "NetworkInterfaces.h"

#include <gtest/gtest.h>

TEST(NetworkInterfacesTest, DefaultRouteIsTheUpRouteToEverywhereWithTheLowestMetric)
{
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct {
        const char *name;
        QByteArray routes;
        QString interface;
    } const rows[] = {
        {"wired and wireless, wired cheaper",
         "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
         "enp3s0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
         "enp3s0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         QStringLiteral("enp3s0")},
        {"a subnet route is no default", "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n", QString()},
        {"a default route that is not up",
         "wg0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n"
         "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         QStringLiteral("wlp2s0")},
        {"no routes", "", QString()},
        {"a torn line", "wlp2s0\t00000000\t0101A8C0\n", QString()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(NetworkInterfaces::defaultRouteInterface(header + row.routes), row.interface) << row.name;
}

TEST(NetworkInterfacesTest, ListsTheLoopbackInterfaceAsSuch)
{
    const std::optional<QList<NetworkInterfaces::Interface>> interfaces = NetworkInterfaces::list();
    // Nothing is dereferenced before this check, as the list is optional.
    ASSERT_TRUE(interfaces);
    const auto lo = std::find_if(interfaces->begin(), interfaces->end(),
                                 [](const NetworkInterfaces::Interface &i) { return i.name == QLatin1String("lo"); });
    ASSERT_NE(lo, interfaces->end());
    EXPECT_TRUE(lo->up);
    EXPECT_TRUE(lo->loopback);
    EXPECT_TRUE(lo->addresses.contains(QHostAddress(QHostAddress::LocalHost)));
    // Every interface appears once, however many addresses it has.
    for (const auto &i : *interfaces)
        EXPECT_EQ(std::count_if(interfaces->begin(), interfaces->end(),
                                [&](const NetworkInterfaces::Interface &other) { return other.name == i.name; }),
                  1)
            << i.name.toStdString();
}
