/*
 * Installs the bundled root certificates and checks the result through the default
 * QSslConfiguration. That configuration is process-wide, so changes made by one test remain
 * visible to the next. Each test therefore compares against a list or count it read itself just
 * before the call.
 */
#include "core/startup/CaBootstrap.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace velmora::pos;

static bool trusts(const QString &commonName)
{
    for (const QSslCertificate &c : QSslConfiguration::defaultConfiguration().caCertificates()) {
        // subjectInfo returns a list of strings, so contains needs one entry to equal the whole
        // name, not a substring.
        if (c.subjectInfo(QSslCertificate::CommonName).contains(commonName))
            return true;
    }
    return false;
}

TEST(CaBootstrap, ShippedRootsAreTrustedBesideTheSystemOnes)
{
    const int systemCount = QSslConfiguration::systemCaCertificates().size();
    CaBootstrap::install();
    EXPECT_TRUE(trusts("ISRG Root X1"));
    EXPECT_TRUE(trusts("ISRG Root X2"));
    EXPECT_GE(QSslConfiguration::defaultConfiguration().caCertificates().size(), systemCount);
    // Installing again adds nothing twice.
    const int count = QSslConfiguration::defaultConfiguration().caCertificates().size();
    CaBootstrap::install();
    EXPECT_EQ(CaBootstrap::addedCount(), 0);
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates().size(), count);
}

TEST(CaBootstrap, AMissingAssetLeavesTheDefaults)
{
    const auto before = QSslConfiguration::defaultConfiguration().caCertificates();
    // addedCount must read 0 after this failed load.
    CaBootstrap::install(":/no/such.pem");
    EXPECT_EQ(CaBootstrap::addedCount(), 0);
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), before);
}
