#pragma once
// The order of the running pay or add-value operation. The flows fill its first eight
// fields at the start of each such operation; every payment dialog and channel hands a copy
// to SoftposInterface::pay. Texts as the request carried them.

#include <string>

struct PayOrder {
    std::string merId;
    std::string merDepId;
    std::string merTermId;
    std::string merOrdDate;
    std::string merOrdId;
    std::string ordDetail; // the order lines, as the request's JSON text
    std::string ordAmt;    // fen, decimal text
    std::string addiInfo;  // remark
    std::string userId;    // member user id; no flow fills it
};

extern PayOrder g_payOrder;

// The first eight fields, as the pay and add-value flows fill them from their request.
void fill_pay_order(PayOrder& order, const std::string& merId, const std::string& merDepId,
                    const std::string& merTermId, const std::string& merOrdDate,
                    const std::string& merOrdId, const std::string& ordDetail,
                    const std::string& ordAmt, const std::string& addiInfo);
