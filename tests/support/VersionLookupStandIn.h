#pragma once

#include "support/StandInHttpsServer.h"

// The product's version lookup on the HTTPS stand-in: the expectation of one request
// (POST of the update path for the product, with no body and no Content-Type).
class VersionLookupStandIn
{
public:
    static StandInHttpsServer::Expectation expectation();
};
