CREATE TABLE "KORU"."M_KA" (
  "KACD" integer NOT NULL,
  "KANM" character varying(24),
  "KARNM" character varying(1),
  "DSPKBN" integer,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "UPDDTM" timestamp with time zone,
  "UPDUSERID" character varying(24),
  CONSTRAINT "M_KA_pkey" PRIMARY KEY ("KACD")
);
ALTER TABLE "KORU"."M_KA" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_KA" IS '診療科マスタ';
COMMENT ON COLUMN "KORU"."M_KA"."KACD" IS '科コード';
COMMENT ON COLUMN "KORU"."M_KA"."KANM" IS '科名';
COMMENT ON COLUMN "KORU"."M_KA"."KARNM" IS '科名略称';
COMMENT ON COLUMN "KORU"."M_KA"."DSPKBN" IS '表示区分';
COMMENT ON COLUMN "KORU"."M_KA"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."M_KA"."INSUSERID" IS '登録ユーザーID';
COMMENT ON COLUMN "KORU"."M_KA"."UPDDTM" IS '更新日時';
COMMENT ON COLUMN "KORU"."M_KA"."UPDUSERID" IS '更新ユーザーID';
