// The maker's addresses (a domain reserved for examples), shared by the banner and the About
// box.
#pragma once

#define QM_COMPANY_NAME u"Vandrel Software Pvt. Ltd."
#define QM_WEBSITE_TEXT u"www.example.com"
#define QM_WEBSITE_URL u"http://www.example.com/"
#define QM_PRODUCT_URL u"http://www.example.com/quillmere.html"
#define QM_SUPPORT_EMAIL u"support@example.com"
#define QM_SALES_EMAIL u"sales@example.com"
#define QM_VERSION_TEXT u"10.12.01"
