// Identifiers shared by the resource script and the About box's code.
#pragma once

#define ZEB_IDD_ABOUT 101
#define ZEB_IDC_LINK_CURSOR 102
#define ZEB_IDI_BANNER 103

#define ZEB_IDC_VERSION_LINE 1000
#define ZEB_IDC_TITLE 1001
#define ZEB_IDC_MAIL_LINK 1002
#define ZEB_IDC_WEB_LINK 1003
#define ZEB_IDC_VERSION_FRAME 1004
#define ZEB_IDC_REGISTERED_LABEL 1005
#define ZEB_IDC_USER_NAME 1006
#define ZEB_IDC_OK 1007
