/*
 * Fills one StandInHttpsServer expectation: the method, the target, the header that must be absent
 * and an explicitly empty body.
 */
#include "support/VersionLookupStandIn.h"

StandInHttpsServer::Expectation VersionLookupStandIn::expectation()
{
    StandInHttpsServer::Expectation e;
    e.method = "POST";
    e.target = "/api/admin/product/Product/get_product_update?fr_id=7";
    e.absent = {"Content-Type"};
    e.body = QByteArray();
    return e;
}
