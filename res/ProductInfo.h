// The product's facts, in one place for the dialog, the report front end, the resources and the
// build: the product's name, the maker and its addresses (a domain reserved for examples), the
// version, the result lists' column headings (which the reports repeat) and the temporary profile's
// default name.
#pragma once

#define QM_PRODUCT_NAME u"Quillmere"
#define QM_COMPANY_NAME u"Vandrel Software Pvt. Ltd."
#define QM_WEBSITE_TEXT u"www.example.com"
#define QM_WEBSITE_URL u"http://www.example.com/"
#define QM_PRODUCT_URL u"http://www.example.com/quillmere.html"
#define QM_SUPPORT_EMAIL u"support@example.com"
#define QM_SALES_EMAIL u"sales@example.com"
#define QM_VERSION_TEXT u"10.12.01"

// The result lists' columns, and the heading line of each report.
#define QM_HEADING_MAILBOX u"ExchangeDN"
#define QM_HEADING_ERROR u"ExchangeDN -Error"

// The temporary messaging profile a scan creates, unless another name is chosen.
#define QM_DEFAULT_PROFILE u"TempAdmin1"
