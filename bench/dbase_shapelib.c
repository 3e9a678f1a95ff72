/* The peer runs: shapelib writes and scans the same album records. */
#include <shapefil.h>

void shapelibAppend(const char* path, int count)
{
    /* Creates the table; the thirteen fields added below get indices 0 to 12 in this order, and
       the write calls and shapelibScan address them by those indices only (PAGE is 1, IMAGE 11,
       THUMB 12). */
    DBFHandle h = DBFCreate(path);
    DBFAddField(h, "PK", FTInteger, 8, 0);
    DBFAddField(h, "PAGE", FTInteger, 8, 0);
    DBFAddField(h, "DATUM", FTDate, 8, 0);
    DBFAddField(h, "KEYWORDS", FTString, 64, 0);
    DBFAddField(h, "LEFT", FTDouble, 10, 2);
    DBFAddField(h, "TOP", FTDouble, 10, 2);
    DBFAddField(h, "WIDTH", FTDouble, 10, 2);
    DBFAddField(h, "HEIGHT", FTDouble, 10, 2);
    DBFAddField(h, "OWIDTH", FTDouble, 10, 2);
    DBFAddField(h, "OHEIGHT", FTDouble, 10, 2);
    DBFAddField(h, "ZORDER", FTInteger, 4, 0);
    DBFAddField(h, "IMAGE", FTString, 12, 0);
    DBFAddField(h, "THUMB", FTString, 12, 0);
    for (int i = 0; i < count; ++i) {
        DBFWriteIntegerAttribute(h, i, 0, i + 1);
        /* PAGE cycles through 1 to 20: record 0 gets 1, record 19 gets 20, and record 20 gets 1
           again. */
        DBFWriteIntegerAttribute(h, i, 1, i % 20 + 1);
        /* DATUM stays empty in every record. */
        DBFWriteNULLAttribute(h, i, 2);
        DBFWriteStringAttribute(h, i, 3, "Holiday");
        DBFWriteDoubleAttribute(h, i, 4, 10.5);
        DBFWriteDoubleAttribute(h, i, 5, 20.25);
        DBFWriteDoubleAttribute(h, i, 6, 80);
        DBFWriteDoubleAttribute(h, i, 7, 60);
        DBFWriteDoubleAttribute(h, i, 8, 4000);
        DBFWriteDoubleAttribute(h, i, 9, 3000);
        DBFWriteIntegerAttribute(h, i, 10, 0);
        DBFWriteStringAttribute(h, i, 11, "00000042.jpg");
        DBFWriteStringAttribute(h, i, 12, "00000043.bmp");
    }
    DBFClose(h);
}

/* Counts the records whose PAGE field (index 1) equals page; on a table from shapelibAppend with
   count 100, page 3 matches i = 2, 22, 42, 62 and 82, so it gives 5. */
int shapelibScan(const char* path, int page)
{
    DBFHandle h = DBFOpen(path, "rb");
    int n = DBFGetRecordCount(h), hits = 0;
    for (int i = 0; i < n; ++i)
        if (DBFReadIntegerAttribute(h, i, 1) == page)
            ++hits;
    DBFClose(h);
    return hits;
}
