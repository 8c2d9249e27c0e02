/* The values of the program's version record, written once in a form that both the C++ code
   (version_info.h) and the Windows resource compiler (windows/version_resource.rc) read. */
#pragma once

#define BREVAN_PROGRAM_TAG "Brevan_Inside_D020"
#define BREVAN_FILE_VERSION 10, 0, 0, 0
#define BREVAN_FILE_VERSION_TEXT "10.0.0.0"
#define BREVAN_PRODUCT_VERSION 1, 0, 0, 0
#define BREVAN_PRODUCT_VERSION_TEXT "1.0.0.0"
#define BREVAN_VERSION_LANGUAGE 0x0404
#define BREVAN_VERSION_CODE_PAGE 950
/* Language and code page as the name of the resource's string table: eight hex digits. */
#define BREVAN_VERSION_TABLE "040403B6"
