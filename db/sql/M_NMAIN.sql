CREATE TABLE "KORU"."M_NMAIN" (
  "UPDKBN" integer,
  "BKNO" character varying(8) NOT NULL,
  "BYONM" character varying(30),
  "BYOKANA" character varying(50),
  "STKBN" character varying(1),
  "BCHGCD" character varying(4),
  "ICD102013" character varying(5),
  "ICD102013H" character varying(5),
  "YOBI1" character varying(3),
  "YOBI2" character varying(150),
  "RDCD" character varying(33),
  "SBYORNM" character varying(20),
  "SBUNYA" character varying(1),
  "RNO" integer,
  "UPDDTE" character varying(8),
  "MVBKNO" character varying(8),
  "NOTONEKBN" character varying(2),
  "NOTHSKBN" character varying(1),
  "YOBI3" character varying(5),
  "YOBI4" character varying(5),
  CONSTRAINT "M_NMAIN_pkey" PRIMARY KEY ("BKNO")
);
ALTER TABLE "KORU"."M_NMAIN" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_NMAIN" IS '病名マスタ';
COMMENT ON COLUMN "KORU"."M_NMAIN"."UPDKBN" IS '変更区分';
COMMENT ON COLUMN "KORU"."M_NMAIN"."BKNO" IS '病名管理番号';
COMMENT ON COLUMN "KORU"."M_NMAIN"."BYONM" IS '病名表記';
COMMENT ON COLUMN "KORU"."M_NMAIN"."BYOKANA" IS '病名表記カナ';
COMMENT ON COLUMN "KORU"."M_NMAIN"."STKBN" IS '採択区分';
COMMENT ON COLUMN "KORU"."M_NMAIN"."BCHGCD" IS '病名変換用コード';
COMMENT ON COLUMN "KORU"."M_NMAIN"."ICD102013" IS 'ICD10-2013';
COMMENT ON COLUMN "KORU"."M_NMAIN"."ICD102013H" IS 'ICD10-2013複数分類';
COMMENT ON COLUMN "KORU"."M_NMAIN"."YOBI1" IS '予備１';
COMMENT ON COLUMN "KORU"."M_NMAIN"."YOBI2" IS '予備２';
COMMENT ON COLUMN "KORU"."M_NMAIN"."RDCD" IS 'レセ電コード';
COMMENT ON COLUMN "KORU"."M_NMAIN"."SBYORNM" IS '傷病名省略名称';
COMMENT ON COLUMN "KORU"."M_NMAIN"."SBUNYA" IS '使用分野';
COMMENT ON COLUMN "KORU"."M_NMAIN"."RNO" IS '変更履歴番号';
COMMENT ON COLUMN "KORU"."M_NMAIN"."UPDDTE" IS '更新日付';
COMMENT ON COLUMN "KORU"."M_NMAIN"."MVBKNO" IS '移行先病名管理番号';
COMMENT ON COLUMN "KORU"."M_NMAIN"."NOTONEKBN" IS '単独使用禁止区分';
COMMENT ON COLUMN "KORU"."M_NMAIN"."NOTHSKBN" IS '保険請求外区分';
COMMENT ON COLUMN "KORU"."M_NMAIN"."YOBI3" IS '予備３';
COMMENT ON COLUMN "KORU"."M_NMAIN"."YOBI4" IS '予備４';
