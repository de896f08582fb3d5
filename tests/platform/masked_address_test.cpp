// The password of a web address masked for showing; every other name shown as it is.
#include "platform/masked_address.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskedAddressTest, OnlyThePasswordOfAnAddressIsMasked) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"http://user:secret@host/a.bmp", "http://user:****@host/a.bmp"},
        {"HTTPS://user:secret@host:8080/a.bmp?x=1", "HTTPS://user:****@host:8080/a.bmp?x=1"},
        // The user information ends at the last "@" before the path; a password may hold "@"
        // and ":".
        {"http://user:se@c:ret@host/a.bmp", "http://user:****@host/a.bmp"},
        {"http://:secret@host/", "http://:****@host/"},
        {"ftp://user:secret@host", "ftp://user:****@host"},
        // Nothing to hide.
        {"http://user@host/a.bmp", "http://user@host/a.bmp"},
        {"http://user:@host/a.bmp", "http://user:@host/a.bmp"},
        {"http://host:8080/a.bmp", "http://host:8080/a.bmp"},
        {"http://host/a:b@c.bmp", "http://host/a:b@c.bmp"},
        {"http://host?u=a:b@c", "http://host?u=a:b@c"},
        {"http://", "http://"},
        // Paths, whatever they hold.
        {"/tmp/http://user:secret@host/a.bmp", "/tmp/http://user:secret@host/a.bmp"},
        {"/home/u/a:b@c.bmp", "/home/u/a:b@c.bmp"},
        {"1http://user:secret@host/", "1http://user:secret@host/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oxplatform::withPasswordMasked(QString::fromUtf8(c.name)).toStdString(), c.shown)
            << c.name;
}

}  // namespace
